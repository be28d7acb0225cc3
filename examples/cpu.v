// A small 8-bit CPU that runs its program from ROM: two registers a and b, a 4-bit
// program counter and an output register. Instructions are one byte, opcode in the high
// nibble, operand in the low one:
//   1 n  lda n    a <- n          4 -  swap     a <-> b
//   2 n  ldb n    b <- n          5 -  out      out <- a
//   3 -  add      a <- a + b      6 n  jmp n    pc <- n
// The program prints the Fibonacci numbers (modulo 256): 0 1 1 2 3 5 8 13 21 ...
// Hold rst for a clock cycle first: every net starts low on the board.
module cpu(input clk, input rst, output reg [7:0] out, output [3:0] pc_out);
  reg [3:0] pc;
  reg [7:0] a, b;
  reg [7:0] ir;
  assign pc_out = pc;
  always @(*)
    case (pc)
      4'd0: ir = 8'h10;  // lda 0
      4'd1: ir = 8'h21;  // ldb 1
      4'd2: ir = 8'h50;  // out
      4'd3: ir = 8'h30;  // add
      4'd4: ir = 8'h40;  // swap
      4'd5: ir = 8'h62;  // jmp 2
      default: ir = 8'h00;
    endcase
  always @(posedge clk)
    if (rst) begin
      pc <= 4'd0;
      a <= 8'd0;
      b <= 8'd0;
      out <= 8'd0;
    end else begin
      pc <= pc + 4'd1;
      case (ir[7:4])
        4'h1: a <= {4'd0, ir[3:0]};
        4'h2: b <= {4'd0, ir[3:0]};
        4'h3: a <= a + b;
        4'h4: begin a <= b; b <= a; end
        4'h5: out <= a;
        4'h6: pc <= ir[3:0];
        default: ;
      endcase
    end
endmodule
