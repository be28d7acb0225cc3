// The benchmark's CPU: four 8-bit registers, an ALU (add, subtract, and, or, xor, shift),
// a zero and a carry flag, conditional jumps, an 8-bit program counter and a 32-word
// program in ROM that sums, multiplies by shifting and prints to `out`.
module cpu4r(input clk, input rst, output reg [7:0] out, output [7:0] pc_out);
  reg [7:0] pc;
  reg [7:0] r0, r1, r2, r3;
  reg z, c;
  reg [15:0] ir;
  assign pc_out = pc;
  always @(*)
    case (pc[4:0])
      5'd0: ir = 16'h1001;  5'd1: ir = 16'h1105;  5'd2: ir = 16'h1200;  5'd3: ir = 16'h1303;
      5'd4: ir = 16'h2210;  5'd5: ir = 16'h3310;  5'd6: ir = 16'h8000;  5'd7: ir = 16'h9a04;
      5'd8: ir = 16'h4020;  5'd9: ir = 16'h5130;  5'd10: ir = 16'h6210; 5'd11: ir = 16'h7300;
      5'd12: ir = 16'h8200; 5'd13: ir = 16'hb011; 5'd14: ir = 16'h2320; 5'd15: ir = 16'h9c02;
      5'd16: ir = 16'h1a7f; 5'd17: ir = 16'h2a10; 5'd18: ir = 16'h8a00; 5'd19: ir = 16'hd000;
      5'd20: ir = 16'h4a30; 5'd21: ir = 16'h6a00; 5'd22: ir = 16'h8000; 5'd23: ir = 16'h9b00;
      default: ir = 16'hd000;
    endcase
  wire [3:0] op = ir[15:12];
  wire [1:0] rd = ir[9:8];
  wire [1:0] rs = ir[5:4];
  wire [7:0] imm = ir[7:0];
  reg [7:0] a, b;
  always @(*) begin
    case (rd) 2'd0: a = r0; 2'd1: a = r1; 2'd2: a = r2; default: a = r3; endcase
    case (rs) 2'd0: b = r0; 2'd1: b = r1; 2'd2: b = r2; default: b = r3; endcase
  end
  reg [8:0] result;
  reg write, flags;
  always @(*) begin
    result = 9'd0; write = 1'b0; flags = 1'b0;
    case (op)
      4'h1: begin result = {1'b0, imm}; write = 1'b1; end
      4'h2: begin result = a + b; write = 1'b1; flags = 1'b1; end
      4'h3: begin result = {1'b0, a} - {1'b0, b}; write = 1'b1; flags = 1'b1; end
      4'h4: begin result = {1'b0, a & b}; write = 1'b1; flags = 1'b1; end
      4'h5: begin result = {1'b0, a | b}; write = 1'b1; flags = 1'b1; end
      4'h6: begin result = {1'b0, a ^ b}; write = 1'b1; flags = 1'b1; end
      4'h7: begin result = {a, 1'b0}; write = 1'b1; flags = 1'b1; end
      4'hb: begin result = {1'b0, a >> 1}; write = 1'b1; flags = 1'b1; end
      default: ;
    endcase
  end
  always @(posedge clk)
    if (rst) begin
      pc <= 8'd0; r0 <= 8'd0; r1 <= 8'd0; r2 <= 8'd0; r3 <= 8'd0; z <= 1'b0; c <= 1'b0; out <= 8'd0;
    end else begin
      pc <= pc + 8'd1;
      if (write)
        case (rd) 2'd0: r0 <= result[7:0]; 2'd1: r1 <= result[7:0]; 2'd2: r2 <= result[7:0]; default: r3 <= result[7:0]; endcase
      if (flags) begin z <= result[7:0] == 8'd0; c <= result[8]; end
      case (op)
        4'h8: out <= a;
        4'h9: if ((ir[11] & z) | (ir[10] & ~z) | (~ir[11] & ~ir[10])) pc <= imm;
        4'hd: pc <= 8'd0;
        default: ;
      endcase
    end
endmodule
