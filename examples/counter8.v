// An 8-bit counter: counts up at every rising clock edge while en is on; rst (synchronous)
// brings it back to 0. Every net starts low on the board, so hold rst for one clock cycle
// first (`--on rst` switches it on from the start).
module counter8(input clk, input rst, input en, output reg [7:0] q);
  always @(posedge clk)
    if (rst) q <= 8'd0;
    else if (en) q <= q + 8'd1;
endmodule
